/*
 * vex/addr.h - mail addresses and display names.
 *
 * InterpretAddress is the one address parser of the library: it splits any
 * address text (a header field, an SMTP parameter, a command line) into its
 * user (local part) and domain.  It is lenient: it never rejects an address
 * for bad syntax, it strips what it knows (display names, comments, angle
 * brackets, source routes, ESMTP parameters) and cuts each part at its first
 * character outside a fixed set.  IsValidEmailAddress2 is the strict check.
 *
 * Character sets (besides the letters a-z, A-Z and the digits 0-9):
 *   local-part keep set:  # $ % & ' * + - . / = ? ^ _ ` { | } ~ ! space " tab
 *   domain keep set:      # $ % & ' * + - . / = ^ _ ` { | } ~ [ ] !
 *   the valid sets of IsValidEmailAddress2 are the keep sets without "/".
 *
 * Whitespace is space, tab, line feed, vertical tab, form feed and carriage
 * return.  Every function here except UserDomain keeps no state and may run
 * on any thread; UserDomain reads the domain table under
 * UpdateRegistrySection.
 */
#ifndef VEX_ADDR_H
#define VEX_ADDR_H

#include "vex/export.h"

/* Result codes of the address family (besides kOk and kInvalidArgument). */
enum VexAddrResult {
  /* Split, with a warning: the address was a null path ("<>" or blanks), or
   * words and specials (such as the comma of a list) stood before it. */
  kAddrWarning = 27,
  /* Nothing to split: null or empty text, or nothing left after the ESMTP
   * parameters or the source route were removed. */
  kAddrEmpty = 51
};

enum VexAddrSize {
  /* Private work copy of an address: longer texts are cut to 10239 bytes. */
  kAddrWork = 10240,
  /* Words GetNameFromString looks at. */
  kAddrNameWords = 20,
  /* Words InterpretName looks at. */
  kNameWords = 98
};

VEX_BEGIN_DECLS

/*
 * Steps over the display phrase at the start of Text and returns a pointer
 * into Text where the address proper begins: the start of the word that an
 * "@" or "." follows, or the position after a run of the specials
 * "()<>@,;:.[]" that ends the phrase (*Flag is then set to 1), or the start
 * of an unfinished word (unclosed quote, text ending inside or after it), or
 * the end of the text.  Words are quoted strings ('"' or '\'', a '"' after a
 * backslash does not close) or runs up to a special and, when StopAtSpace is
 * non-zero, up to whitespace.  Flag may be null; it is never cleared here.
 * A null Text returns null.
 */
VEX_API char *SkipPhrase(const char *Text, int StopAtSpace, int *Flag);

/*
 * Splits Address into UserOut and DomainOut, each a caller buffer of
 * kAddressPartSize (256) bytes that is emptied on entry when present; either
 * may be null but not both.  The user is never empty after kOk or
 * kAddrWarning ("null" stands in); the domain is empty for a bare local name
 * ("postmaster").  "domain\user" is split at the backslash.  "%" and "!"
 * routes get no treatment.  Only the first kAddrWork - 1 bytes of Address
 * are read.
 * Returns kOk, kAddrWarning (the outputs are filled), kAddrEmpty, or
 * kInvalidArgument (112) when both outputs are null.
 */
VEX_API int InterpretAddress(const char *Address, char *UserOut, char *DomainOut);

/*
 * 1 when both parts are acceptable, else 0: neither part empty (nor null);
 * the user only of the local-part valid set and not beginning or ending with
 * "."; the domain only of the domain valid set, holding a "." and not
 * beginning or ending with one.
 */
VEX_API int IsValidEmailAddress2(const char *LocalPart, const char *DomainPart);

/* Splits Address with InterpretAddress and checks it with IsValidEmailAddress2. */
VEX_API int IsValidEmailAddress(const char *Address);

/*
 * Writes into Out (OutSize bytes, terminated when OutSize > 0) the address
 * word of Text: the first 255 bytes of Text are split at " ,:<>" into at most
 * kAddrNameWords words; Out is the first word holding an "@" after its first
 * character, else the last word, else empty.  A null or empty Text gives an
 * empty Out.  Returns Out.
 */
VEX_API char *GetNameFromString(const char *Text, char *Out, int OutSize);

/*
 * Writes "user@domain" into Out (OutSize bytes, terminated when OutSize > 0,
 * cut when longer).  A user holding a space and not beginning with '"' is
 * written in double quotes; an empty (or null) domain writes the user alone.
 * A null LocalPart reads as empty.  Returns 0.
 */
VEX_API int ConvertToAddress(const char *LocalPart, const char *DomainPart, char *Out, int OutSize);

/*
 * 1 when the domain of Address ("user@domain", or "domain\user") is one of
 * the server's own domains, else 0.  The domain table (vex/domain.h) is read
 * under UpdateRegistrySection, which must be initialised.  Each record's
 * NameList holds names and wildcard patterns (WildCardMatch) separated by
 * space, tab, ":", ";" or ","; a pattern beginning with "!" excludes, and a
 * matching exclusion ends the search.  When no name matches, a domain that
 * is an IP address is compared with each record's IPAddress.  With a
 * non-empty table "localhost" and "127.0.0.1" are always local (index 0).
 * DomainOut (kAddressPartSize bytes, may be null) receives the record's
 * primary name (the first entry of its NameList) when local, else the domain
 * as written (cut at whitespace and at the first character outside the
 * domain keep set, an IP address without its brackets); empty for a null
 * Address or one without a domain.  IndexOut (may be null) receives the
 * record's index, 0 when not local.
 */
VEX_API int UserDomain(const char *Address, char *DomainOut, int *IndexOut);

/*
 * Writes into Out (OutSize bytes) the display name of Text, given name first:
 * 'Smith, John <js@example.org>' and '"Smith, John" <js@example.org>' give
 * 'John Smith', 'js@example.org (John Smith)' gives 'John Smith'.  The first
 * 255 bytes of Text are split at space, "(" and ")" (a quoted string is one
 * word, without its quotes) into at most kNameWords words; words holding "@"
 * are addresses, and one ending in "," ends the list.  A name is at most 255
 * bytes.  When no name is left, or Text is one bare word (no blank, quote or
 * parenthesis: a local mailbox, not a name), Out receives "user@domain" of
 * InterpretAddress ("postmaster@" for a bare local name).
 * Returns 0, or kAddrEmpty with Out "null@null" when Text is null, empty or
 * only separators.
 */
VEX_API int InterpretName(const char *Text, char *Out, int OutSize);

/*
 * InterpretName of Text without its trailing comment (from the first "("
 * after the display phrase).  When WithComment is non-zero and the comment
 * (the text after the last "(", up to ")") yields a name, " (", then
 * "by way of " when the comment began with it (any case), the comment's
 * name and ")" are appended, bounded by OutSize.  Only the first
 * kAddrWork - 1 bytes of Text are read.  Returns 0.
 */
VEX_API int InterpretNameEx(const char *Text, char *Out, int OutSize, int WithComment);

VEX_END_DECLS

#endif /* VEX_ADDR_H */
