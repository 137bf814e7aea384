#include "audio/StrikeTrigger.h"

#include "dsp/Analysis.h"

#include <cmath>

void cStrikeTrigger::Feed(const double* samples, std::size_t count, float threshold,
                          uint32_t quietLength)
{
    const std::size_t preTriggerCount = PreTriggerCount();

    std::size_t i = 0;
    if (m_state == Waiting) {
        for (; i < count; ++i) {
            const double x = samples[i];
            m_preTrigger.push_back(x);
            // The capture length may have shrunk since the ring was filled.
            while (m_preTrigger.size() > preTriggerCount)
                m_preTrigger.pop_front();
            const bool loud = std::fabs(static_cast<float>(x)) >= threshold;
            // Quiet is counted whether a hold-off is asked for or not, so that one asked for
            // after the tail has died finds that quiet already counted.
            const bool heldOff = m_quietSoFar < quietLength;
            m_quietSoFar = loud ? 0 : (m_quietSoFar == UINT32_MAX ? UINT32_MAX : m_quietSoFar + 1);
            if (heldOff)
                continue;
            if (loud)
                break;
        }
        if (i == count)
            return;
        // With an empty ring the triggering sample was not kept; it starts the capture itself.
        if (!m_preTrigger.empty())
            ++i;
        m_captureBuffer.insert(m_captureBuffer.end(), m_preTrigger.begin(), m_preTrigger.end());
        m_preTrigger.clear();
        m_state = Capturing;
        m_caughtAt = threshold;
        ++m_begun;
    }

    if (!m_captureReady) {
        const auto captureLength = static_cast<std::size_t>(m_captureLength);
        for (; i < count; ++i) {
            if (m_captureBuffer.size() >= captureLength) {
                // Completion is signalled by the first sample that finds no room; it and the
                // rest of the block are dropped.
                Complete();
                break;
            }
            m_captureBuffer.push_back(samples[i]);
        }
    }
}

void cStrikeTrigger::Finish()
{
    if (m_state == Capturing && !m_captureReady &&
        m_captureBuffer.size() >= static_cast<std::size_t>(m_captureLength))
        Complete();
}

void cStrikeTrigger::Complete()
{
    ++m_completed;
    m_state = Waiting;
    m_captureReady = true;
    m_quietSoFar = 0;
}

void cStrikeTrigger::Clear()
{
    if (m_captureReady)
        ++m_discarded;
    m_captureBuffer.clear();
    m_captureReady = false;
    ++m_begun;
}

void cStrikeTrigger::Forget()
{
    Clear();
    m_state = Waiting;
    m_preTrigger.clear();
    m_quietSoFar = UINT32_MAX;
}

bool cStrikeTrigger::Clipped(const std::vector<double>& capture)
{
    return cAnalysis::Clipped(capture);
}

uint32_t cStrikeTrigger::Collected() const
{
    if (m_captureReady)
        return static_cast<uint32_t>(m_captureLength);
    if (m_state == Capturing)
        return static_cast<uint32_t>(m_captureBuffer.size());
    return 0;
}

std::size_t cStrikeTrigger::PreTriggerCount() const
{
    return static_cast<std::size_t>(static_cast<float>(m_captureLength) * m_preTriggerFraction);
}
