#pragma once
// The three reports.

// "Primary with Children (Landscape)": every person with its relations, in stored order.
void REPORTBYNAME();
// "2-Up Gummed Labels (Avery 4143)": one label per person, two across, in name order.
void TWOUPLABELS();
// One #10 envelope for the person in the people record buffer.
void PRINTENVELOPE();
