/*
 * Compiles the ramping s-to-z filter once for orders 2, 3 and 4, so files using the header's
 * extern declarations link to these copies.
 */
#include "filters/SZRampFilters.h"

template class CoefficientRampingSZFilter<2>;
template class CoefficientRampingSZFilter<3>;
template class CoefficientRampingSZFilter<4>;
