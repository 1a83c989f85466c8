#include "base/StereoLanes.h"
