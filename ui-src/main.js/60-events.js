// The game monitor's controls on the profile page, and the League client's region as a page platform.
const LCU_PLATFORMS = {
  NA1: 'NA', EUW1: 'EUW', EUN1: 'EUNE', KR: 'KR', BR1: 'BR', LA1: 'LAN', LA2: 'LAS', OC1: 'OCE', TR1: 'TR', RU: 'RU',
  JP1: 'JP', PH2: 'PH', SG2: 'SG', TH2: 'TH', TW2: 'TW', VN2: 'VN', ME1: 'ME',
};

function lcuRegionToPlatform(region) {
  if (!region) return 'NA';
  const upper = String(region).toUpperCase();
  return Object.prototype.hasOwnProperty.call(LCU_PLATFORMS, upper) ? LCU_PLATFORMS[upper] : region;
}

function updateMonitorUI() {
  const text = dom.btnMonitor.querySelector('.btn-text');
  if (text) text.textContent = state.monitorActive ? 'STOP MONITORING' : 'START MONITORING';
  dom.monitorStatus.classList.toggle('hidden', !state.monitorActive);
  dom.monitorStatus.classList.remove('monitoring', 'in-game');
  if (state.monitorStatus === 'monitoring') {
    dom.monitorStatus.classList.add('monitoring');
    dom.monitorStatusText.textContent = 'MONITORING';
  } else if (state.monitorStatus === 'in-game') {
    dom.monitorStatus.classList.add('in-game');
    dom.monitorStatusText.textContent = 'IN GAME';
  } else {
    dom.monitorStatusText.textContent = 'IDLE';
  }
}

