/* How long Wine takes to show and to hide a small top-level window owned by
   another, as a progress dialog is (scripts/windows/smoke runs it with and
   without a window manager). Prints the slowest show and the slowest hide of
   three, in seconds. */
#include <windows.h>
#include <stdio.h>
static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }
static void pump(void) { MSG msg; while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) { TranslateMessage(&msg); DispatchMessageW(&msg); } }
int main(void) {
  WNDCLASSW wc = {0}; wc.lpfnWndProc = proc; wc.hInstance = GetModuleHandleW(0); wc.lpszClassName = L"t";
  RegisterClassW(&wc);
  HWND main = CreateWindowW(L"t", L"main", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, 0, 0, wc.hInstance, 0);
  ShowWindow(main, SW_SHOW); pump(); Sleep(300); pump();
  double worst_show = 0, worst_hide = 0;
  for (int i = 0; i < 3; ++i) {
    LARGE_INTEGER f, a, b, c; QueryPerformanceFrequency(&f);
    HWND d = CreateWindowW(L"t", L"dlg", WS_POPUP | WS_CAPTION, 100, 100, 300, 100, main, 0, wc.hInstance, 0);
    QueryPerformanceCounter(&a);
    ShowWindow(d, SW_SHOW); pump();
    QueryPerformanceCounter(&b);
    ShowWindow(d, SW_HIDE); DestroyWindow(d); pump();
    QueryPerformanceCounter(&c);
    double shown = (double)(b.QuadPart - a.QuadPart) / f.QuadPart;
    double hidden = (double)(c.QuadPart - b.QuadPart) / f.QuadPart;
    if (shown > worst_show) worst_show = shown;
    if (hidden > worst_hide) worst_hide = hidden;
  }
  printf("%.3f %.3f\n", worst_show, worst_hide);
  return 0;
}
