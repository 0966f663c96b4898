// Two stand-ins for a broken crash-report component: built once without the
// export function, once with one that returns null.
#ifdef VL_WITH_NULL_EXPORT
extern "C" __attribute__((visibility("default"))) void* getBLLDumpCatchMgrExportInterface() { return nullptr; }
#else
extern "C" __attribute__((visibility("default"))) int vlSomethingElse() { return 1; }
#endif
