/*
 * vex/export.h - linkage and visibility of the module's exported names.
 *
 * Every function and global that vexmgr.so exports is declared once, in its
 * family's header, with VEX_API in front.  Nothing else leaves the module.
 */
#ifndef VEX_EXPORT_H
#define VEX_EXPORT_H

#if defined(VEX_BUILDING)
#define VEX_API __attribute__((visibility("default")))
#else
#define VEX_API
#endif

#ifdef __cplusplus
#define VEX_BEGIN_DECLS extern "C" {
#define VEX_END_DECLS }
#else
#define VEX_BEGIN_DECLS
#define VEX_END_DECLS
#endif

/* Compile-time check of a shared record's layout, in C and in C++. */
#ifdef __cplusplus
#define VEX_STATIC_ASSERT(cond, what) static_assert(cond, what)
#else
#define VEX_STATIC_ASSERT(cond, what) _Static_assert(cond, what)
#endif

#endif /* VEX_EXPORT_H */
