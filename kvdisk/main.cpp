// KVDISK is a console program: it registers no display and links none.
#include "kvdisk/kvdisk.h"

int main(int argc, char** argv) { return kvdisk_main(argc, argv); }
