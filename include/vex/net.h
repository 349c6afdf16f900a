/*
 * vex/net.h - who the local machine is: host names, IPv4 addresses, name
 * servers, and address tests and ranges.
 *
 * Addresses are IPv4 only and passed as 32-bit values in network byte order;
 * ranges are compared on the host-order value.  Address lists are single
 * texts of space-separated entries allocated with malloc: the caller frees
 * them with free().  Nothing here keeps state of its own; every function may
 * run on any thread.
 */
#ifndef VEX_NET_H
#define VEX_NET_H

#include <stdint.h>

#include "vex/export.h"

/* Records of the system's name-service calls (from <netdb.h>). */
struct hostent;
struct servent;

enum VexNetSize {
  /* Hostname, terminator included. */
  kHostnameSize = 150,
  /* RealDomain, terminator included. */
  kRealDomainSize = 256,
  /* Longest address-list text CheckIPListLimit examines, terminator included. */
  kIPListSize = 16384,
  /* Longest single entry or address text examined, terminator included. */
  kAddressTextSize = 256
};

enum VexNetResult {
  /* GetLocalIPs: the system would not list the interfaces. */
  kNoInterfaceList = 207
};

enum VexNetValue {
  /* GetDefaultBacklog: the listen backlog of the suite's servers. */
  kDefaultBacklog = 128
};

VEX_BEGIN_DECLS

/* The machine's host name, filled once at initialisation; empty until then. */
VEX_API extern char Hostname[kHostnameSize];

/* A host-chosen name for this machine; nothing in the module writes it. */
VEX_API extern char RealDomain[kRealDomainSize];

/*
 * Writes into Out (OutSize bytes, always terminated when OutSize > 0) the
 * name this host goes by for Domain.  With bit 0 of Flags set and RealDomain
 * not empty, RealDomain is the name; otherwise Domain (null reads as empty)
 * cut at its first space, ":", ";" or tab.  An IPv4 address name comes back
 * in square brackets; a name that Hostname already ends with (compared
 * without case; an empty name always does) gives Hostname; otherwise
 * Hostname "." name, or the name alone when Hostname is empty.  Returns Out.
 */
VEX_API char *SetLocalHostname(char *Out, int OutSize, const char *Domain, int Flags);

/*
 * The address of the first interface that is not loopback and not an alias
 * ("eth0:1"), in network order; 127.0.0.1 when there is none, when that
 * address is 0 or 255.x.x.x, or when the interfaces cannot be listed.
 */
VEX_API uint32_t GetPrimaryIP(void);

/*
 * Sets *List (null on entry is not required) to the local networks as
 * "a.b.c.*" entries, one per network, or null when there are none.  Returns
 * 0, kOutOfMemory, kNoInterfaceList, or the failing code of the list
 * append; on every non-zero result *List is null.  Without a socket: 0 and
 * a null list.  A null List: kInvalidArgument.
 */
VEX_API int GetLocalIPs(char **List);

/*
 * Sets *List to the machine's non-loopback addresses, space-separated, in
 * interface order (duplicates kept), or null when there are none or the
 * interfaces cannot be listed.
 */
VEX_API void GetHostedIPs(char **List);

/*
 * Writes the name servers of the resolver configuration ("nameserver" lines
 * of /etc/resolv.conf) into Out, space-separated, bounded by OutSize; empty
 * when there are none or the file cannot be read.
 */
VEX_API void GetNameServers(char *Out, int OutSize);

/*
 * Writes the machine's DNS domain into Out (bounded by OutSize): the last
 * "domain" or "search" line of /etc/resolv.conf (a search line gives its whole
 * list); else the host name's part after its first dot when the host name has
 * at least two dots; else the system's domain name (empty when it has none).
 */
VEX_API void GetDomainName(char *Out, int OutSize);

/*
 * 1 when Text (null reads as empty) begins, after one optional "[", with a
 * dotted IPv4 address of four decimal parts of at most 255, followed by an
 * optional "]" and then the end or whitespace; else 0.  Only the first
 * kAddressTextSize - 1 characters are examined.
 */
VEX_API int IsIPAddress(const char *Text);

/*
 * 1 when Address (network order) lies in the range Spec, else 0.  Spec is one
 * list entry: an optional "!" (ignored here) and an optional ":limit"
 * (dropped) around a network "a.b.c.d/n" (n from 0 to 32), a range
 * "low-high" ("192.168.1.10-20", "10.1-5" = 10.1.0.0 to 10.5.255.255) or a
 * wildcard pattern matched against the dotted address ("192.168.*").  A
 * network or range entry that does not read as one matches nothing.
 */
VEX_API int IsAddressInRange(uint32_t Address, const char *Spec);

/*
 * The limit of the last entry of List (space- or tab-separated
 * "[!]range[:limit]" entries, first kIPListSize - 1 characters) whose range
 * holds Address: its decimal limit, or Default when it carries none.
 * Default when no entry matches.  "!" does not reverse the test.
 */
VEX_API int CheckIPListLimit(uint32_t Address, int Default, const char *List);

/*
 * 1 when Spec is not a plain address: it begins with "!", holds a "/" or a
 * "-" (a network or range), or holds a wildcard character; else 0.
 */
VEX_API int IsAddressWildcard(const char *Spec);

/* 1 when Text (null reads as empty) holds no ASCII letter and no digit, else 0. */
VEX_API int IsBlank(const char *Text);

/* Always 1: the system always has TCP/IP. */
VEX_API int IsTCPIPInstalled(void);

/* Always kDefaultBacklog. */
VEX_API int GetDefaultBacklog(void);

/*
 * Name-service look-ups.  Each returns the system's record, or null; the
 * record lives in storage of the calling thread and stays valid until that
 * thread's next call of the same function.  *Error (when Error is not null)
 * is set to 0 first and, on failure, to the resolver's error (h_errno
 * values; Getservbyname: 0).  The Buffer argument is ignored.
 */
VEX_API struct hostent *Gethostbyname(const char *Name, void *Buffer, int *Error);
VEX_API struct hostent *Gethostbyaddr(const void *Address, int Length, int Type, void *Buffer, int *Error);
VEX_API struct servent *Getservbyname(const char *Name, const char *Protocol, void *Buffer, int *Error);

VEX_END_DECLS

#endif /* VEX_NET_H */
