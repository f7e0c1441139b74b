// Times empty message-queue checks, the call the installer makes after every install step
// and every 4096 bytes read, inside one process: prints "<n> checks <microseconds> us".
// bench/bench.py runs it to put a time on those checks under Wine.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  long count = argc > 1 ? std::atol(argv[1]) : 10000;
  MSG message;
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // the first check makes the queue
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (long i = 0; i < count; ++i) PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  QueryPerformanceCounter(&end);
  std::printf("%ld checks %.0f us\n", count, double(end.QuadPart - start.QuadPart) * 1e6 / double(frequency.QuadPart));
  return 0;
}
