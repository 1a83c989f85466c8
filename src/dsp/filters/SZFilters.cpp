/*
 * Compiles the order 2, 3 and 4 static filters once, matching the header's extern template
 * declarations.
 */
#include "filters/SZFilters.h"

template class StaticSZFilter<2>;
template class StaticSZFilter<3>;
template class StaticSZFilter<4>;
