// KVRESULTS is a console program: it registers no display and links none.
#include "kvresults/kvresults.h"

int main(int argc, char** argv) { return kvresults_main(argc, argv); }
