#include "kw_boundary.h"
int main() { return 0; }
