#include "DormantUnits.h"

#include "AppExec.h"
#include "RbPageTimer.h"
#include "xProcsStartUp.h"

DormantUnits::DormantUnits()
{
    xProcsStartUp();
    RbPageUnitStart();
    FAppExec = std::make_unique<TAppExec>();
    FAppExec->ChangeDir = false;
    FAppExec->Wait = false;
    FAppExec->SetWindowState(wsNormal);
}

DormantUnits::~DormantUnits()
{
    FAppExec.reset();
    RbPageUnitStop();
    xProcsShutDown();
}
