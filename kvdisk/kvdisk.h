// KVDISK as a library: the whole program, which main.cpp starts.
#pragma once

int kvdisk_main(int argc, char** argv);
