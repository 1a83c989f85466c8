#include "StereoLanes.h"
