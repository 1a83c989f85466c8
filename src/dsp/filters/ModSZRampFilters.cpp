/*
 * Explicitly instantiates the sample-ramped filter for orders 3 and 5.
 */
#include "filters/ModSZRampFilters.h"

template class SampleRampedSZFilter<3>;
template class SampleRampedSZFilter<5>;
