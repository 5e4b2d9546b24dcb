#pragma once
// The people browse and the two update forms.

// The people browse in name order (started on a thread of its own by the frame).
void BROWSEBYNAME();
// The person update form (called by the browse with GLO::REQUEST 1, 2 or 3).
void UPDATEPROC();
// The relation update form (called by the person form's relation list).
void ZEVEZICUPDATE();
