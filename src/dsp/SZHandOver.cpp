#include "SZHandOver.h"
