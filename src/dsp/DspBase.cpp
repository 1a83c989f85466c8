#include "DspBase.h"
