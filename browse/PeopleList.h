#pragma once
// The people browse's page-loaded list: NAME, ADDR1, ADDR2, ADDR3 of the people record in
// NPD:KEY_NAME order, over the whole file; while the page is empty the list, Change and Delete
// of the browse window are out of use.

#include "browse/PageList.h"

namespace zavo {

PageList::Layout peopleLayout();

} // namespace zavo
