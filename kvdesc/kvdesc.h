// KVDESC as a library: the whole program, which main.cpp starts.
#pragma once

int kvdesc_main(int argc, char** argv);
