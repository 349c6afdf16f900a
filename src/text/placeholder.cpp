#include "vex/codes.h"
