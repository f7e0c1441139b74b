// Owners of Win32 handles: each closes its handle exactly once, Unique on every path out
// of its scope, Kept when its module releases it. One policy per kind of handle says
// which value means "none" and how it is closed.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <ole2.h>

#include <utility>

namespace ferry::stub {

// A handle released by reset(), never by a destructor: the owner of a handle a module
// keeps in a global for the life of the process or of a window, and releases at its
// end (CloseRunLog, ReleaseDownloads, a window's WM_NCDESTROY). The installer never runs
// the destructors of process-wide objects (startup/main_win.cpp), and with none, and a
// policy whose None() is constexpr, such a global costs no start-up code.
template <class Policy>
class Kept {
 public:
  using Type = typename Policy::Type;
  Kept() = default;
  explicit Kept(Type value) : value_(value) {}
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;

  Type get() const { return value_; }
  bool valid() const { return value_ != Policy::None(); }
  explicit operator bool() const { return valid(); }
  Type release() { return std::exchange(value_, Policy::None()); }
  void reset(Type value = Policy::None()) {
    Type old = std::exchange(value_, value);
    if (old != Policy::None()) Policy::Close(old);
  }

 protected:
  Type value_ = Policy::None();
};

// A handle released when its owner's scope ends, on every path.
template <class Policy>
class Unique : public Kept<Policy> {
 public:
  using Type = typename Policy::Type;
  Unique() = default;
  explicit Unique(Type value) : Kept<Policy>(value) {}
  Unique(Unique&& other) noexcept : Kept<Policy>(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) this->reset(other.release());
    return *this;
  }
  ~Unique() { this->reset(); }

  // For out-parameters (RegOpenKeyExA): closes what is held first.
  Type* put() {
    this->reset();
    return &this->value_;
  }
};

struct FilePolicy {  // CreateFileA: INVALID_HANDLE_VALUE means none
  using Type = HANDLE;
  static Type None() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { CloseHandle(h); }
};
struct HandlePolicy {  // process, thread, event handles: null means none
  using Type = HANDLE;
  static constexpr Type None() { return nullptr; }
  static void Close(Type h) { CloseHandle(h); }
};
struct KeyPolicy {
  using Type = HKEY;
  static constexpr Type None() { return nullptr; }
  static void Close(Type h) { RegCloseKey(h); }
};
struct ModulePolicy {
  using Type = HMODULE;
  static constexpr Type None() { return nullptr; }
  static void Close(Type h) { FreeLibrary(h); }
};
struct FindPolicy {
  using Type = HANDLE;
  static Type None() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { FindClose(h); }
};

struct GdiPolicy {  // brushes, fonts, bitmaps, palettes
  using Type = HGDIOBJ;
  static constexpr Type None() { return nullptr; }
  static void Close(Type h) { DeleteObject(h); }
};
struct DcPolicy {  // memory device contexts from CreateCompatibleDC
  using Type = HDC;
  static constexpr Type None() { return nullptr; }
  static void Close(Type h) { DeleteDC(h); }
};
struct ScreenDcPolicy {  // the whole screen's device context from GetDC(nullptr)
  using Type = HDC;
  static constexpr Type None() { return nullptr; }
  static void Close(Type h) { ReleaseDC(nullptr, h); }
};
struct GlobalPolicy {
  using Type = HGLOBAL;
  static constexpr Type None() { return nullptr; }
  static void Close(Type h) { GlobalFree(h); }
};
struct LocalPolicy {  // blocks the system allocates with LocalAlloc (security descriptors)
  using Type = HLOCAL;
  static constexpr Type None() { return nullptr; }
  static void Close(Type h) { LocalFree(h); }
};
struct CoMemoryPolicy {  // shell item lists and other blocks the shell allocates
  using Type = void*;
  static constexpr Type None() { return nullptr; }
  static void Close(Type p) { CoTaskMemFree(p); }
};

using UniqueFile = Unique<FilePolicy>;
using UniqueHandle = Unique<HandlePolicy>;
using UniqueKey = Unique<KeyPolicy>;
using UniqueModule = Unique<ModulePolicy>;
using UniqueFind = Unique<FindPolicy>;
using UniqueCoMemory = Unique<CoMemoryPolicy>;
using UniqueGdi = Unique<GdiPolicy>;
using UniqueDc = Unique<DcPolicy>;
using UniqueScreenDc = Unique<ScreenDcPolicy>;
using UniqueGlobal = Unique<GlobalPolicy>;
using UniqueLocal = Unique<LocalPolicy>;
using KeptHandle = Kept<HandlePolicy>;  // files too: a Kept owner takes only open handles
using KeptModule = Kept<ModulePolicy>;
using KeptGdi = Kept<GdiPolicy>;

// An owned COM interface pointer: released exactly once, on every path.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { reset(); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For CoCreateInstance and QueryInterface: releases what is held first.
  void** put() {
    reset();
    return reinterpret_cast<void**>(&p_);
  }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// Selects `object` into `dc` for the life of the object, then selects back what it
// replaced.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() {
    if (previous_) SelectObject(dc_, previous_);
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// OleInitialize for the life of the object, when it succeeded.
class OleSession {
 public:
  OleSession() = default;
  OleSession(const OleSession&) = delete;
  OleSession& operator=(const OleSession&) = delete;
  ~OleSession() { End(); }
  // Returns: true when OLE is initialised for this thread.
  bool Start() {
    if (!started_) started_ = SUCCEEDED(OleInitialize(nullptr));
    return started_;
  }
  void End() {
    if (started_) OleUninitialize();
    started_ = false;
  }

 private:
  bool started_ = false;
};

// Runs a function when the scope ends, unless dismissed.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ScopeExit(ScopeExit&& other) noexcept : f_(std::move(other.f_)), armed_(other.armed_) {
    other.armed_ = false;
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ScopeExit& operator=(ScopeExit&&) = delete;
  ~ScopeExit() {
    if (armed_) f_();
  }
  void Dismiss() { armed_ = false; }

 private:
  F f_;
  bool armed_ = true;
};

}  // namespace ferry::stub
