// The crypto modules (@noble, ~70 KB gzipped in nine chained imports): play never needs
// them, so in the page they load once the first frame is up, or at a first use before that
// (Module.quorlLoadCrypto). The engine's crypto calls are synchronous: one made before the
// modules are in fails with a message saying so. Under node (the crypto test's probe) the
// run waits for them, since the probe's work is all crypto and starts at once.
(function () {
  var inPage = typeof document !== 'undefined';
  var url = inPage ? new URL('crypto.mjs', document.baseURI).href
                   : require('url').pathToFileURL(require('path').join(__dirname, 'crypto.mjs')).href;
  var loading = null;
  Module['quorlLoadCrypto'] = function () {
    if (!loading) loading = import(url);
    return loading;
  };
  if (inPage) {
    var shown = Module['onFirstFrame'];
    Module['onFirstFrame'] = function () {
      if (shown) shown();
      setTimeout(function () {
        Module['quorlLoadCrypto']().catch(function (error) {
          console.warn('warning: the crypto modules did not load (' + error + '); protected files cannot be opened');
        });
      }, 0);
    };
    return;
  }
  Module['preRun'] = [].concat(Module['preRun'] || []);
  Module['preRun'].push(function () {
    addRunDependency('quorl-crypto');
    Module['quorlLoadCrypto']().then(function () {
      removeRunDependency('quorl-crypto');
    }, function (error) {
      abort('the crypto modules did not load: ' + error);
    });
  });
})();
