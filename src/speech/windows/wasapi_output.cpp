// Output devices and playback on Windows through WASAPI: render endpoints from the device
// enumerator, named by their friendly names, and a shared-mode stream with a short buffer in the
// device's mix format, refilled and checked at least every 20 ms so that a stop is heard at once.
#include <initguid.h>
#include <windows.h>
// After windows.h.
#include <audioclient.h>
#include <functiondiscoverykeys_devpkey.h>
#include <ksmedia.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/windows/wide.h"
#include "speech/audio_output.h"

namespace wm::speech {

namespace {

template <class T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  Com(Com&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Com& operator=(Com&&) = delete;
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// COM for this thread for as long as the call runs.
class ComApartment {
 public:
  ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }

 private:
  HRESULT hr_;
};

std::string hr_text(HRESULT hr) { return win::error_text(static_cast<unsigned long>(hr)); }

struct Endpoint {
  Com<IMMDevice> device;
  std::string name;
};

std::optional<std::string> friendly_name(IMMDevice* device) {
  Com<IPropertyStore> store;
  if (FAILED(device->OpenPropertyStore(STGM_READ, store.out()))) return std::nullopt;
  PROPVARIANT value;
  PropVariantInit(&value);
  std::optional<std::string> name;
  if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR && value.pwszVal)
    name = win::narrow(value.pwszVal);
  PropVariantClear(&value);
  return name;
}

// The active render endpoints in the enumerator's order, skipping those without a readable name.
HRESULT render_endpoints(IMMDeviceEnumerator* enumerator, std::vector<Endpoint>& out) {
  Com<IMMDeviceCollection> collection;
  HRESULT hr = enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, collection.out());
  if (FAILED(hr)) return hr;
  UINT count = 0;
  if (FAILED(hr = collection->GetCount(&count))) return hr;
  for (UINT i = 0; i < count; ++i) {
    Endpoint endpoint;
    if (FAILED(collection->Item(i, endpoint.device.out()))) continue;
    auto name = friendly_name(endpoint.device.get());
    if (!name) continue;
    endpoint.name = std::move(*name);
    out.push_back(std::move(endpoint));
  }
  return S_OK;
}

HRESULT make_enumerator(Com<IMMDeviceEnumerator>& enumerator) {
  return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                          reinterpret_cast<void**>(enumerator.out()));
}

// The decoder's frames at the device's rate and channel count: linear interpolation between
// neighbouring frames, a mono source on every channel, extra source channels dropped.
class Converter {
 public:
  Converter(AudioDecoder& audio, int rate, int channels)
      : audio_(audio),
        in_channels_(std::max(1, audio.channels())),
        out_channels_(channels),
        step_(static_cast<double>(std::max(1, audio.rate())) / rate) {}

  // Fills up to frames frames; fewer only at the end of the audio.
  size_t fill(float* out, size_t frames) {
    size_t done = 0;
    while (done < frames) {
      const auto index = static_cast<size_t>(position_);
      if (!have(index + 1)) {
        if (!have(index)) break;
      }
      const double frac = position_ - static_cast<double>(index);
      const float* a = frame(index);
      const float* b = have(index + 1) ? frame(index + 1) : a;
      for (int c = 0; c < out_channels_; ++c) {
        const int from = in_channels_ == 1 ? 0 : c % in_channels_;
        out[done * out_channels_ + c] = static_cast<float>(a[from] + (b[from] - a[from]) * frac);
      }
      ++done;
      position_ += step_;
      drop_before(static_cast<size_t>(position_));
    }
    return done;
  }

 private:
  bool have(size_t index) {
    while (index >= base_ + frames_held()) {
      if (ended_) return false;
      const size_t old = window_.size();
      window_.resize(old + 1024 * in_channels_);
      const size_t got = audio_.read(window_.data() + old, 1024);
      window_.resize(old + got * in_channels_);
      if (got == 0) ended_ = true;
    }
    return true;
  }
  size_t frames_held() const { return window_.size() / in_channels_; }
  const float* frame(size_t index) const { return window_.data() + (index - base_) * in_channels_; }
  void drop_before(size_t index) {
    if (index <= base_ + 4096) return;
    const size_t drop = std::min(index - base_, frames_held());
    window_.erase(window_.begin(), window_.begin() + static_cast<ptrdiff_t>(drop * in_channels_));
    base_ += drop;
  }

  AudioDecoder& audio_;
  const int in_channels_;
  const int out_channels_;
  const double step_;
  double position_ = 0;
  std::vector<float> window_;
  size_t base_ = 0;
  bool ended_ = false;
};

// The two sample subformats of an extensible format, by value (the SDK's names need a library
// of their own).
constexpr GUID kSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID kSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

enum class SampleKind { Float, Int16, Unsupported };

SampleKind sample_kind(const WAVEFORMATEX& format) {
  GUID sub{};
  bool extensible = format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= 22;
  if (extensible) sub = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat;
  const bool is_float =
      format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT || (extensible && IsEqualGUID(sub, kSubtypeFloat));
  const bool is_pcm = format.wFormatTag == WAVE_FORMAT_PCM || (extensible && IsEqualGUID(sub, kSubtypePcm));
  if (is_float && format.wBitsPerSample == 32) return SampleKind::Float;
  if (is_pcm && format.wBitsPerSample == 16) return SampleKind::Int16;
  return SampleKind::Unsupported;
}

constexpr DWORD kPollMs = 10;                    // well inside the 20 ms the caller allows
constexpr REFERENCE_TIME kBuffer = 50 * 10'000;  // 50 ms, in 100-nanosecond units

}  // namespace

DeviceList list_output_devices() {
  ComApartment com;
  DeviceList out;
  Com<IMMDeviceEnumerator> enumerator;
  HRESULT hr = make_enumerator(enumerator);
  std::vector<Endpoint> endpoints;
  if (SUCCEEDED(hr)) hr = render_endpoints(enumerator.get(), endpoints);
  if (FAILED(hr)) {
    out.error = hr_text(hr);
    return out;
  }
  for (auto& endpoint : endpoints) out.names.push_back(std::move(endpoint.name));
  return out;
}

std::optional<std::string> play_audio(AudioDecoder& audio, const std::optional<std::string>& device,
                                      const std::function<bool()>& still_current) {
  ComApartment com;
  Com<IMMDeviceEnumerator> enumerator;
  HRESULT hr = make_enumerator(enumerator);
  if (FAILED(hr)) return hr_text(hr);

  // The first endpoint of that exact name; none, or a failed listing, means the default one.
  Com<IMMDevice> chosen;
  IMMDevice* target = nullptr;
  std::vector<Endpoint> endpoints;
  if (device && SUCCEEDED(render_endpoints(enumerator.get(), endpoints))) {
    for (auto& endpoint : endpoints)
      if (endpoint.name == *device) {
        target = endpoint.device.get();
        break;
      }
  }
  if (!target) {
    if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, chosen.out())) || !chosen.get())
      return std::string(kNoOutputDevice);
    target = chosen.get();
  }

  Com<IAudioClient> client;
  if (FAILED(hr = target->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                   reinterpret_cast<void**>(client.out()))))
    return hr_text(hr);
  WAVEFORMATEX* mix = nullptr;
  if (FAILED(hr = client->GetMixFormat(&mix))) return hr_text(hr);
  struct FreeFormat {
    WAVEFORMATEX* f;
    ~FreeFormat() { CoTaskMemFree(f); }
  } free_mix{mix};
  const SampleKind kind = sample_kind(*mix);
  if (kind == SampleKind::Unsupported)
    return std::string("The output device's sample format is not supported");
  if (FAILED(hr = client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, kBuffer, 0, mix, nullptr)))
    return hr_text(hr);
  UINT32 buffer_frames = 0;
  if (FAILED(hr = client->GetBufferSize(&buffer_frames))) return hr_text(hr);
  Com<IAudioRenderClient> render;
  if (FAILED(hr = client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(render.out()))))
    return hr_text(hr);

  const int channels = mix->nChannels;
  Converter converter(audio, static_cast<int>(mix->nSamplesPerSec), channels);
  std::vector<float> scratch;
  bool ended = false;
  bool started = false;
  std::optional<std::string> failure;
  for (;;) {
    if (!still_current()) break;
    UINT32 padding = 0;
    if (FAILED(hr = client->GetCurrentPadding(&padding))) {
      failure = hr_text(hr);
      break;
    }
    if (ended) {
      if (padding == 0) break;  // all of it has been heard
    } else if (padding < buffer_frames) {
      const UINT32 room = buffer_frames - padding;
      BYTE* data = nullptr;
      if (FAILED(hr = render->GetBuffer(room, &data))) {
        failure = hr_text(hr);
        break;
      }
      scratch.resize(static_cast<size_t>(room) * channels);
      const size_t got = converter.fill(scratch.data(), room);
      if (kind == SampleKind::Float) {
        std::copy_n(scratch.data(), got * channels, reinterpret_cast<float*>(data));
      } else {
        auto* out = reinterpret_cast<int16_t*>(data);
        for (size_t i = 0; i < got * channels; ++i)
          out[i] = static_cast<int16_t>(std::lround(std::clamp(scratch[i], -1.0f, 1.0f) * 32767.0f));
      }
      render->ReleaseBuffer(static_cast<UINT32>(got), 0);
      if (got < room) ended = true;
      if (!started) {
        if (FAILED(hr = client->Start())) {
          failure = hr_text(hr);
          break;
        }
        started = true;
      }
    }
    Sleep(kPollMs);
  }
  if (started) client->Stop();
  return failure;
}

}  // namespace wm::speech
