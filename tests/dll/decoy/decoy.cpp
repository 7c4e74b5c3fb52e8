// A deliberately wrong library for the self-test of the static checks: its "exports"
// leave their arguments to the caller (cdecl), one name too many is exported, it carries
// a version resource, and it keeps a variable between calls. Never shipped.

extern "C" {

int decoyCalls = 0;  // state kept between calls

bool PackPbo(void*, const char*, const char*, void*, void*) {
  return ++decoyCalls > 0;
}
bool CompressPbo(void*, const char*, const char*, void*, void*) {
  return ++decoyCalls > 0;
}
bool DecompressPbo(void*, const char*, const char*, void*, void*) {
  return ++decoyCalls > 0;
}
const char* GetInfoDll() {
  return "decoy";
}
int Extra() {
  return decoyCalls;
}
}
