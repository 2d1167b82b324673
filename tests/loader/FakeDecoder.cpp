// A library in the place of the decoder library: with FAKE_DECODER_EXPORT it exports QarvCreateDecoder,
// without it only another function.
#ifdef FAKE_DECODER_EXPORT
extern "C" __attribute__((visibility("default"))) void* QarvCreateDecoder() { return nullptr; }
#else
extern "C" __attribute__((visibility("default"))) void* QarvSomethingElse() { return nullptr; }
#endif
