/*
 * vorrel/windows.h - the whole platform layer in one include.
 */
#ifndef VORREL_WINDOWS_H
#define VORREL_WINDOWS_H

#include "vorrel/types.h"
#include "vorrel/file.h"
#include "vorrel/sync.h"
#include "vorrel/registry.h"
#include "vorrel/tls.h"
#include "vorrel/module.h"
#include "vorrel/systime.h"
#include "vorrel/codepage.h"

#endif /* VORREL_WINDOWS_H */
