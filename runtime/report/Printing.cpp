#include "Printing.h"
namespace rt::printing {
void usePdfSink(const std::string&) {}
void useSystemPrinter() {}
void setChosenPrinter(const std::string&) {}
std::string chosenPrinter() { return {}; }
std::string lastOutput() { return {}; }
int jobsPrinted() { return 0; }
}
