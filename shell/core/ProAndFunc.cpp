#include "shell/core/ProAndFunc.h"

TDMFM DMFM;
