// Links the document layer from a parent project and prints its version.
#include "document/Version.h"

#include <cstdio>

int main()
{
    std::printf("%s\n", qPrintable(GetVersionString()));
    return 0;
}
