// net_internal.h - the pieces of host identity that tests drive directly:
// the interface walks over a given interface list, and the resolver readers
// over a given file.  Not part of the module's exported interface.
#ifndef VEX_NET_NET_INTERNAL_H
#define VEX_NET_NET_INTERNAL_H

#include <net/if.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace vex::net {

// The resolver configuration the exported readers use.
inline constexpr const char *kResolverFile = "/etc/resolv.conf";

// Longest resolver-file line examined, terminator included; the rest of a
// longer line is skipped.
inline constexpr size_t kResolverLineSize = 1024;

// GetPrimaryIP over a given interface list (network order).
uint32_t PrimaryIPFrom(std::span<const ifreq> records);

// GetLocalIPs over a given interface list; same results and list ownership.
int LocalIPsFrom(std::span<const ifreq> records, char **list);

// GetHostedIPs over a given interface list.
void HostedIPsFrom(std::span<const ifreq> records, char **list);

// GetNameServers reading the resolver file at path.
void NameServersFrom(const char *path, char *out, int out_size);

// GetDomainName reading the resolver file at path, with the given host name
// and system domain name standing in for the machine's.
void DomainNameFrom(const char *path, const char *host_name, const char *system_domain, char *out,
                    int out_size);

}  // namespace vex::net

#endif  // VEX_NET_NET_INTERNAL_H
