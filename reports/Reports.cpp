#include "reports/Reports.h"

// Entry points until the reports land: they open nothing.
void REPORTBYNAME() {}
void TWOUPLABELS() {}
void PRINTENVELOPE() {}
