/*
 * Holds the out-of-line destructors of the five fixed circuit stages, whose classes are otherwise
 * defined inline.
 */
#include "circuit/DrovakLateFixedStages.h"

DrovakLateFirstStage::~DrovakLateFirstStage() = default;
DrovakLatePostGainStage3::~DrovakLatePostGainStage3() = default;
DrovakLatePostGainStage4::~DrovakLatePostGainStage4() = default;
DrovakLatePostGainStage5::~DrovakLatePostGainStage5() = default;
DrovakLateLastStage::~DrovakLateLastStage() = default;
