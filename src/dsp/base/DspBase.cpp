#include "base/DspBase.h"
