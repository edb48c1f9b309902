/* Stand-in for a runtime's bin\server\jvm.dll (and bin\java.dll, the file
 * by which the launch library recognises a runtime home): a DLL with the
 * entry the launch library looks up. No virtual machine is made. */
#include <windows.h>

__declspec(dllexport) int __cdecl JNI_CreateJavaVM(void **vm, void **env, void *args)
{
    (void)vm; (void)env; (void)args;
    return -1;
}

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID reserved)
{
    (void)inst; (void)reason; (void)reserved;
    return TRUE;
}
