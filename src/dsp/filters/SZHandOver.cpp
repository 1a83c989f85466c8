#include "filters/SZHandOver.h"
