/*
 * Compiles the order 2, 3 and 4 cross-fading filters once, matching the header's extern template
 * declarations.
 */
#include "filters/SZCrossFadeFilters.h"

template class CrossFadingSZFilter<2>;
template class CrossFadingSZFilter<3>;
template class CrossFadingSZFilter<4>;
