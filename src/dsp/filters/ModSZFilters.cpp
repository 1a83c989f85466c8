/*
 * Explicitly instantiates both block-ramped filters for orders 1, 3 and 5, matching the header's
 * extern declarations.
 */
#include "filters/ModSZFilters.h"

template class BlockRampedSZFilter<1>;
template class BlockRampedSZFilter<3>;
template class BlockRampedSZFilter<5>;
template class TransposedBlockRampedSZFilter<1>;
template class TransposedBlockRampedSZFilter<3>;
template class TransposedBlockRampedSZFilter<5>;
