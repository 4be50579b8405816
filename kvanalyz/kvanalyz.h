// KVANALYZ as a library: the whole program, which main.cpp starts.
#pragma once

int kvanalyz_main(int argc, char** argv);
