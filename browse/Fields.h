#pragma once
// The browse and form windows' field numbers, by the names the procedures use. The numbers are
// made from the definitions by the build (resources/definitions/zavod002.json, zavod004.json,
// zavod003.json); UPDATEPROC$FORMWINDOW's ?NPD:ADDR3 (12) comes after the list's buttons.

#include "fields/zavod002.h"
#include "fields/zavod003.h"
#include "fields/zavod004.h"

namespace BrowseWindow = fields::zavod002::BROWSEBYNAME_BROWSEWINDOW;
namespace PersonForm = fields::zavod004::UPDATEPROC_FORMWINDOW;
namespace RelationForm = fields::zavod003::ZEVEZICUPDATE_FORMWINDOW;
