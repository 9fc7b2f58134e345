// A library that loads but exports none of the entries the connector looks
// up. The device set-up test puts it in place of newdev.dll and cfgmgr32.dll.

extern "C" __declspec(dllexport) int TessarisStandInLibrary()
{
    return 0;
}
