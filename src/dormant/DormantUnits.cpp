/*
 * Pairs two start-up calls with shutdown calls made in reverse order.
 */
#include "DormantUnits.h"

#include "RbPageTimer.h"
#include "xProcsStartUp.h"

DormantUnits::DormantUnits()
{
    xProcsStartUp();
    RbPageUnitStart();
}

DormantUnits::~DormantUnits()
{
    RbPageUnitStop();
    xProcsShutDown();
}
