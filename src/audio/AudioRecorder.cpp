#include "audio/AudioRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

cAudioRecorder::cAudioRecorder()
{
    setProcessingInterval(sf::seconds(0.01f));
}

cAudioRecorder::~cAudioRecorder()
{
    // The base class would stop the capture thread only after this object's members are gone.
    stop();
}

bool cAudioRecorder::onStart()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A capture still waiting is emptied too; handing it over now would give the consumer nothing.
    Clear();
    PublishProgress();
    return true;
}

bool cAudioRecorder::onProcessSamples(const sf::Int16* samples, std::size_t sampleCount)
{
    int loudest = 0;
    m_converted.resize(sampleCount);
    for (std::size_t i = 0; i < sampleCount; ++i) {
        loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
        m_converted[i] = FromInt16(samples[i]);
    }
    m_inputPeak.store(static_cast<float>(loudest * (1.0 / 32768.0)), std::memory_order_relaxed);
    m_received.fetch_add(sampleCount, std::memory_order_relaxed);

    std::lock_guard<std::mutex> guard(m_lock);
    Feed(m_converted.data(), sampleCount, m_threshold.load(std::memory_order_relaxed),
         m_quietLength.load(std::memory_order_relaxed));
    PublishProgress();
    return true;
}

void cAudioRecorder::PublishProgress()
{
    m_collected.store(Collected(), std::memory_order_relaxed);
    const uint32_t quiet = m_quietLength.load(std::memory_order_relaxed);
    m_holdingOff.store(m_state == Waiting && quiet > 0 && m_quietSoFar < quiet, std::memory_order_relaxed);
}

void cAudioRecorder::ForgetStream()
{
    std::lock_guard<std::mutex> guard(m_lock);
    Forget();
    PublishProgress();
}

void cAudioRecorder::onStop()
{
}

bool cAudioRecorder::TakeCapture(std::vector<double>& out, float* level)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_captureReady)
        return false;
    out.assign(m_captureBuffer.begin(), m_captureBuffer.end());
    if (level)
        *level = m_caughtAt;
    // clear keeps the capacity, so the capture thread does not allocate for the next strike.
    m_captureBuffer.clear();
    m_captureReady = false;
    PublishProgress();
    return true;
}

bool cAudioRecorder::CopyStart(std::size_t afterTrigger, uint64_t& read, std::vector<double>& out)
{
    // The capture length changes only on this side, while the recorder is stopped; the
    // storage is made before the lock, so that the capture thread never waits for it.
    const std::size_t count = PreTriggerCount() + afterTrigger;
    out.reserve(count);
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_state != Capturing || m_captureReady || m_begun == read ||
        count >= static_cast<std::size_t>(m_captureLength) || m_captureBuffer.size() < count)
        return false;
    out.resize(count);
    std::copy(m_captureBuffer.begin(), m_captureBuffer.begin() + static_cast<std::ptrdiff_t>(count), out.begin());
    read = m_begun;
    return true;
}

bool cAudioRecorder::StillCapturing(uint64_t read)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_begun == read && (m_state == Capturing || m_captureReady);
}

void cAudioRecorder::PutCapture(const std::vector<double>& samples)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_captureBuffer.assign(samples.begin(), samples.end());
    m_captureReady = true;
    m_caughtAt = m_threshold.load();
    ++m_begun;
    PublishProgress();
}

bool cAudioRecorder::HasCapture()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_captureReady;
}

std::pair<uint64_t, uint64_t> cAudioRecorder::Completed()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return {m_completed, m_discarded};
}
