#include "browse/Browse.h"

// Entry points until the browse lands: they open nothing.
void BROWSEBYNAME() {}
void UPDATEPROC() {}
void ZEVEZICUPDATE() {}
