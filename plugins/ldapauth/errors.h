// errors.h - result codes of ldapauth.so, as its GetErrorMessage names them.
#ifndef VEX_LDAPAUTH_ERRORS_H
#define VEX_LDAPAUTH_ERRORS_H

namespace vex::ldapauth {

enum Result {
  kOk = 0,
  kNotConfigured = 1,      // no server URI or search base in the settings
  kBadSetting = 2,         // a filter template or the bind password file is unusable
  kServerUnreachable = 3,  // no connection within the time-out
  kStartTlsFailed = 4,     // StartTLS was asked for and refused
  kSearchBindFailed = 5,   // the configured search account could not bind
  kSearchFailed = 6,       // the directory refused or timed out the search
  kNoSuchUser = 7,         // no entry matches
  kAmbiguousUser = 8,      // more than one entry matches: no entry is chosen
  kWrongPassword = 9,      // the bind as the entry was refused
  kEmptyPassword = 10,     // refused before asking: an empty simple bind is anonymous
  kBadName = 11,           // an empty or overlong name or domain
  kChangeRefused = 12,     // the directory refused the password change
  kOutOfMemory = 13,
  kResultCount
};

// The text of a code ("unknown error" for one outside the table).
const char *ResultText(int code);

}  // namespace vex::ldapauth

#endif  // VEX_LDAPAUTH_ERRORS_H
