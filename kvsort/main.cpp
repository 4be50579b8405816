// KVSORT is a console program: it registers no display and links none.
#include "kvsort/kvsort.h"

int main(int argc, char** argv) { return kvsort_main(argc, argv); }
