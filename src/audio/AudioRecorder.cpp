#include "audio/AudioRecorder.h"

#include <cmath>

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
    return true;
}

bool cAudioRecorder::onProcessSamples(const sf::Int16* samples, std::size_t sampleCount)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto preTriggerCount =
        static_cast<std::size_t>(static_cast<float>(m_captureLength) * m_preTriggerFraction);
    const float threshold = m_threshold.load(std::memory_order_relaxed);
    auto convert = [](sf::Int16 s) {
        return static_cast<double>(static_cast<float>(s * (1.0 / 32768.0)));
    };

    std::size_t i = 0;
    if (m_state == Waiting) {
        for (; i < sampleCount; ++i) {
            const double x = convert(samples[i]);
            m_preTrigger.push_back(x);
            // The capture length may have shrunk since the ring was filled.
            while (m_preTrigger.size() > preTriggerCount)
                m_preTrigger.pop_front();
            if (std::fabs(static_cast<float>(x)) >= threshold)
                break;
        }
        if (i == sampleCount)
            return true;
        // With an empty ring the triggering sample was not kept; it starts the capture itself.
        if (!m_preTrigger.empty())
            ++i;
        m_captureBuffer.insert(m_captureBuffer.end(), m_preTrigger.begin(), m_preTrigger.end());
        m_preTrigger.clear();
        m_state = Capturing;
    }

    if (m_captureReady)
        return true;
    const auto captureLength = static_cast<std::size_t>(m_captureLength);
    for (; i < sampleCount; ++i) {
        if (m_captureBuffer.size() >= captureLength) {
            // Completion is signalled by the first sample that finds no room; it and the
            // rest of the block are dropped.
            m_state = Waiting;
            m_captureReady = true;
            break;
        }
        m_captureBuffer.push_back(convert(samples[i]));
    }
    return true;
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
    return true;
}

void cAudioRecorder::PutCapture(const std::vector<double>& samples)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_captureBuffer.assign(samples.begin(), samples.end());
    m_captureReady = true;
}

bool cAudioRecorder::HasCapture()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_captureReady;
}
