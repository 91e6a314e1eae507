// Holds the start of the game until the crypto modules are in (the engine's crypto calls
// are synchronous). Works in the page and under node (the crypto test).
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function () {
  addRunDependency('quorl-crypto');
  var url = typeof document !== 'undefined'
      ? new URL('crypto.mjs', document.baseURI).href
      : require('url').pathToFileURL(require('path').join(__dirname, 'crypto.mjs')).href;
  import(url).then(function () {
    removeRunDependency('quorl-crypto');
  }, function (error) {
    abort('the crypto modules did not load: ' + error);
  });
});
