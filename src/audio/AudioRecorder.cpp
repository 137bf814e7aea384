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
    m_captureBuffer.clear();
    // A capture still waiting was just emptied; handing it over now would give the consumer nothing.
    m_captureReady = false;
    PublishProgress();
    return true;
}

bool cAudioRecorder::onProcessSamples(const sf::Int16* samples, std::size_t sampleCount)
{
    int loudest = 0;
    for (std::size_t i = 0; i < sampleCount; ++i)
        loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
    m_inputPeak.store(static_cast<float>(loudest * (1.0 / 32768.0)), std::memory_order_relaxed);

    std::lock_guard<std::mutex> guard(m_lock);
    const auto preTriggerCount =
        static_cast<std::size_t>(static_cast<float>(m_captureLength) * m_preTriggerFraction);
    const float threshold = m_threshold.load(std::memory_order_relaxed);
    auto convert = [](sf::Int16 s) {
        return static_cast<double>(static_cast<float>(s * (1.0 / 32768.0)));
    };

    const uint32_t quietLength = m_quietLength.load(std::memory_order_relaxed);

    std::size_t i = 0;
    if (m_state == Waiting) {
        for (; i < sampleCount; ++i) {
            const double x = convert(samples[i]);
            m_preTrigger.push_back(x);
            // The capture length may have shrunk since the ring was filled.
            while (m_preTrigger.size() > preTriggerCount)
                m_preTrigger.pop_front();
            const bool loud = std::fabs(static_cast<float>(x)) >= threshold;
            if (m_quietSoFar < quietLength) {
                m_quietSoFar = loud ? 0 : m_quietSoFar + 1;
                continue;
            }
            if (loud)
                break;
        }
        if (i == sampleCount) {
            PublishProgress();
            return true;
        }
        // With an empty ring the triggering sample was not kept; it starts the capture itself.
        if (!m_preTrigger.empty())
            ++i;
        m_captureBuffer.insert(m_captureBuffer.end(), m_preTrigger.begin(), m_preTrigger.end());
        m_preTrigger.clear();
        m_state = Capturing;
    }

    if (!m_captureReady) {
        const auto captureLength = static_cast<std::size_t>(m_captureLength);
        for (; i < sampleCount; ++i) {
            if (m_captureBuffer.size() >= captureLength) {
                // Completion is signalled by the first sample that finds no room; it and the
                // rest of the block are dropped.
                m_state = Waiting;
                m_captureReady = true;
                m_quietSoFar = 0;
                break;
            }
            m_captureBuffer.push_back(convert(samples[i]));
        }
    }
    PublishProgress();
    return true;
}

void cAudioRecorder::PublishProgress()
{
    uint32_t collected = 0;
    if (m_captureReady)
        collected = static_cast<uint32_t>(m_captureLength);
    else if (m_state == Capturing)
        collected = static_cast<uint32_t>(m_captureBuffer.size());
    m_collected.store(collected, std::memory_order_relaxed);
}

void cAudioRecorder::onStop()
{
}

bool cAudioRecorder::TakeCapture(std::vector<double>& out)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_captureReady)
        return false;
    out.assign(m_captureBuffer.begin(), m_captureBuffer.end());
    // clear keeps the capacity, so the capture thread does not allocate for the next strike.
    m_captureBuffer.clear();
    m_captureReady = false;
    PublishProgress();
    return true;
}

void cAudioRecorder::PutCapture(const std::vector<double>& samples)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_captureBuffer.assign(samples.begin(), samples.end());
    m_captureReady = true;
    PublishProgress();
}

bool cAudioRecorder::HasCapture()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_captureReady;
}
