#include "framework/api/WinApp.h"

int main(int, char** argv)
{
    return AfxWinMain(argv[0]);
}
